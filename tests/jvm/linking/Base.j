.class public k/Base
.super java/lang/Object
.method public take(Lk/Shared;)V
  .limit locals 2
  return
.end method
