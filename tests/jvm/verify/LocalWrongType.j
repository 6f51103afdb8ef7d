; An int register read as a reference.
.class public v/LocalWrongType
.super java/lang/Object
.method public static m()Ljava/lang/Object;
  .limit stack 1
  .limit locals 1
  iconst_1
  istore_0
  aload_0
  areturn
.end method
