.class public abstract t/CodeInAbstract
.super java/lang/Object
.method public abstract foo()V
  .limit locals 1
  return
.end method
