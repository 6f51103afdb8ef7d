; The second word of a long overwritten by an int, then the pair read.
.class public v/LongPairBroken
.super java/lang/Object
.method public static m()J
  .limit stack 2
  .limit locals 2
  lconst_1
  lstore_0
  iconst_0
  istore_1
  lload_0
  lreturn
.end method
