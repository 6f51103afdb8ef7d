; Reads the protected field of a w/ProtectedBase that need not be a v/ProtectedField.
.class public v/ProtectedField
.super w/ProtectedBase
.method public static m(Lw/ProtectedBase;)I
  .limit stack 1
  .limit locals 1
  aload_0
  getfield w/ProtectedBase/value I
  ireturn
.end method
