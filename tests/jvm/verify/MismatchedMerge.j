; An int on one path and a float on the other meet at Join.
.class public v/MismatchedMerge
.super java/lang/Object
.method public static m(I)V
  .limit stack 1
  .limit locals 1
  iload_0
  ifeq Float
  iconst_1
  goto Join
Float:
  fconst_1
Join:
  pop
  return
.end method
