; A protected field in package w.
.class public w/ProtectedBase
.super java/lang/Object
.field protected value I
.method public <init>()V
  .limit stack 1
  .limit locals 1
  aload_0
  invokespecial java/lang/Object/<init>()V
  return
.end method
