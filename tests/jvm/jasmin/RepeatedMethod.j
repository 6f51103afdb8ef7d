.class public t/RepeatedMethod
.super java/lang/Object
.method public foo()V
  .limit locals 1
  return
.end method
.method public foo()V
  .limit locals 1
  return
.end method
