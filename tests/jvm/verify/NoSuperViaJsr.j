; A constructor that never calls super(): its return is reached only through a subroutine's ret.
.class public v/NoSuperViaJsr
.super java/lang/Object
.method public <init>()V
  .limit stack 1
  .limit locals 2
  jsr Sub
  return
Sub:
  astore_1
  ret 1
.end method
