; A float returned from an int method.
.class public v/WrongReturn
.super java/lang/Object
.method public static m()I
  .limit stack 1
  .limit locals 0
  fconst_1
  freturn
.end method
