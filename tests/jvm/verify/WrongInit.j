; A String made by new but initialised as an Object.
.class public v/WrongInit
.super java/lang/Object
.method public static m()V
  .limit stack 2
  .limit locals 0
  new java/lang/String
  dup
  invokespecial java/lang/Object/<init>()V
  pop
  return
.end method
