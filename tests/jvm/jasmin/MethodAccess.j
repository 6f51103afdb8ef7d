.class public t/MethodAccess
.super java/lang/Object
.method public private foo()V
  .limit locals 1
  return
.end method
