; An Object returned where the descriptor promises a String.
.class public v/ReturnNotString
.super java/lang/Object
.method public static m(Ljava/lang/Object;)Ljava/lang/String;
  .limit stack 1
  .limit locals 1
  aload_0
  areturn
.end method
