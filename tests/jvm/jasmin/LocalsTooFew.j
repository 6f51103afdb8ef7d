.class public t/LocalsTooFew
.super java/lang/Object
.method public foo(JI)V
  .limit locals 3
  return
.end method
