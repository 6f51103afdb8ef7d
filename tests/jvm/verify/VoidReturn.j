; A plain return from a method that returns an Object.
.class public v/VoidReturn
.super java/lang/Object
.method public static m()Ljava/lang/Object;
  .limit stack 1
  .limit locals 0
  return
.end method
