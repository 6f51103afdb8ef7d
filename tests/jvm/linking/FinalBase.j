.class public k/FinalBase
.super java/lang/Object
.method public final m()V
  .limit locals 1
  return
.end method
