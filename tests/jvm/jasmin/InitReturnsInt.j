.class public t/InitReturnsInt
.super java/lang/Object
.method public <init>()I
  .limit stack 1
  .limit locals 1
  iconst_0
  ireturn
.end method
