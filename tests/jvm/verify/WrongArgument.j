; An Object passed where a String is wanted.
.class public v/WrongArgument
.super java/lang/Object
.method public static take(Ljava/lang/String;)V
  .limit stack 0
  .limit locals 1
  return
.end method
.method public static m(Ljava/lang/Object;)V
  .limit stack 1
  .limit locals 1
  aload_0
  invokestatic v/WrongArgument/take(Ljava/lang/String;)V
  return
.end method
