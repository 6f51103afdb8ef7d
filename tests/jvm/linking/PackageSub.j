.class public q/PackageSub
.super k/PackageBase
.method m()V
  .limit locals 1
  return
.end method
.method public p()V
  .limit locals 1
  return
.end method
