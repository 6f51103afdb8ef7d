.class public k/Holder
.super k/HolderBase
.implements k/Iface
.field private secret I
.field public open I
.field protected guarded I
.method public <init>()V
  .limit stack 1
  .limit locals 1
  aload_0
  invokespecial k/HolderBase/<init>()V
  return
.end method
.method private hidden()V
  .limit locals 1
  return
.end method
.method public run()V
  .limit locals 1
  return
.end method
.method public size()I
  .limit stack 1
  .limit locals 1
  iconst_0
  ireturn
.end method
.method public name()Ljava/lang/String;
  .limit stack 1
  .limit locals 1
  aconst_null
  areturn
.end method
