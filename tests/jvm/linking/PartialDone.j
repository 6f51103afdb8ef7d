.class public k/PartialDone
.super k/Partial
.method public name()Ljava/lang/String;
  .limit stack 1
  .limit locals 1
  aconst_null
  areturn
.end method
