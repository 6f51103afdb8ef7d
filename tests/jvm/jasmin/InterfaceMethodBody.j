.interface public abstract t/InterfaceMethodBody
.super java/lang/Object
.method public foo()V
  .limit locals 1
  return
.end method
