; A constructor whose path to return skips super().
.class public v/NoSuperCall
.super java/lang/Object
.method public <init>(I)V
  .limit stack 1
  .limit locals 2
  iload_1
  ifeq Skip
  aload_0
  invokespecial java/lang/Object/<init>()V
Skip:
  return
.end method
