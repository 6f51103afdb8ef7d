; A handler whose catch type is not a Throwable.
.class public v/CatchNotThrowable
.super java/lang/Object
.method public static m()V
  .limit stack 1
  .limit locals 0
Start:
  return
End:
Handler:
  pop
  return
.catch java/lang/String from Start to End using Handler
.end method
