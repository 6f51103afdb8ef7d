; invokespecial of the superclass's method on an object that need not be of this class.
.class public v/SuperOnOther
.super java/lang/Object
.method public m(Ljava/lang/Object;)Ljava/lang/String;
  .limit stack 1
  .limit locals 2
  aload_1
  invokespecial java/lang/Object/toString()Ljava/lang/String;
  areturn
.end method
