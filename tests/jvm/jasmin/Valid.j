.source Valid.java
.class public t/Valid
.super java/lang/Object
.field public static final N I = 42
.field public static final S Ljava/lang/String; = "name"
.method public <init>()V
  .limit stack 1
  .limit locals 1
  aload_0
  invokespecial java/lang/Object/<init>()V
  return
.end method
.method public twice(I)I
  .throws java/lang/Exception
  .limit stack 2
  .limit locals 2
  .line 3
  iload_1
  iconst_2
  imul
  ireturn
.end method
