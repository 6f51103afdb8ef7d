; clone is protected in java/lang/Object (another package): it may only be called on objects of
; this class.
.class public v/ProtectedClone
.super java/lang/Object
.method public static m(Ljava/lang/Object;)Ljava/lang/Object;
  .limit stack 1
  .limit locals 1
  aload_0
  invokevirtual java/lang/Object/clone()Ljava/lang/Object;
  areturn
.end method
