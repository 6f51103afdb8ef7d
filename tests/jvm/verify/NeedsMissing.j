; Passes a v/Missing (no such class) where a w/ProtectedBase is wanted: the verifier must load
; v/Missing to compare the two.
.class public v/NeedsMissing
.super java/lang/Object
.method public static take(Lw/ProtectedBase;)V
  .limit stack 0
  .limit locals 1
  return
.end method
.method public static m(Lv/Missing;)V
  .limit stack 1
  .limit locals 1
  aload_0
  invokestatic v/NeedsMissing/take(Lw/ProtectedBase;)V
  return
.end method
