.interface public abstract k/Other
.super java/lang/Object
.method public abstract other()V
.end method
