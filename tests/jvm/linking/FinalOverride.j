.class public k/FinalOverride
.super k/FinalBase
.method public m()V
  .limit locals 1
  return
.end method
