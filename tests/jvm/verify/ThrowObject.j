; athrow of an object that is not a Throwable.
.class public v/ThrowObject
.super java/lang/Object
.method public static m()V
  .limit stack 2
  .limit locals 0
  new java/lang/Object
  dup
  invokespecial java/lang/Object/<init>()V
  athrow
.end method
