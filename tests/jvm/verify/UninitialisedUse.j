; A made object used before its constructor ran.
.class public v/UninitialisedUse
.super java/lang/Object
.method public static m()Ljava/lang/String;
  .limit stack 2
  .limit locals 0
  new java/lang/Object
  invokevirtual java/lang/Object/toString()Ljava/lang/String;
  areturn
.end method
