; invokespecial of a method of a class that is not a superclass.
.class public v/BadSuperCall
.super java/lang/Object
.method public m(Ljava/lang/String;)I
  .limit stack 1
  .limit locals 2
  aload_1
  invokespecial java/lang/String/length()I
  ireturn
.end method
