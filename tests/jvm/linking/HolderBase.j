.class public k/HolderBase
.super java/lang/Object
.field public static SHARED I
.method public <init>()V
  .limit stack 1
  .limit locals 1
  aload_0
  invokespecial java/lang/Object/<init>()V
  return
.end method
.method public <init>(I)V
  .limit stack 1
  .limit locals 2
  aload_0
  invokespecial java/lang/Object/<init>()V
  return
.end method
