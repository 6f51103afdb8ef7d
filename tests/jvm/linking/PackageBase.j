.class public k/PackageBase
.super java/lang/Object
.method m()V
  .limit locals 1
  return
.end method
.method public p()V
  .limit locals 1
  return
.end method
