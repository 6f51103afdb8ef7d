.class public abstract k/Partial
.super java/lang/Object
.implements k/Iface
.method public run()V
  .limit locals 1
  return
.end method
.method protected size()I
  .limit stack 1
  .limit locals 1
  iconst_0
  ireturn
.end method
