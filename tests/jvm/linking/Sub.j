.class public k/Sub
.super k/Base
.method public take(Lk/Shared;)V
  .limit locals 2
  return
.end method
