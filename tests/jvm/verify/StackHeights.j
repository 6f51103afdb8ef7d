; One word on the branch to Join, two on the fall-through.
.class public v/StackHeights
.super java/lang/Object
.method public static m(I)V
  .limit stack 2
  .limit locals 1
  iconst_1
  iload_0
  ifeq Join
  iconst_2
Join:
  return
.end method
