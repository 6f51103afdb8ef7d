; Shapes every verifier must accept: dup2 of a long, dup of a long array, the dup_x forms, a subroutine whose caller's
; registers survive it, a branch loop, arrays of arrays, a constructor that calls super() before
; a subroutine, and an exception handler.
.class public v/Accepted
.super java/lang/Object
.field private count I
.method public <init>(I)V
  .limit stack 3
  .limit locals 3
  aload_0
  invokespecial java/lang/Object/<init>()V
  aload_0
  iload_1
  putfield v/Accepted/count I
  jsr Finally
  return
Finally:
  astore_2
  ret 2
.end method
.method public static longs(J)J
  .limit stack 8
  .limit locals 2
  lload_0
  dup2
  ladd
  iconst_1
  dup_x2
  pop
  lreturn
.end method
.method public static sum(I)I
  .limit stack 3
  .limit locals 3
  iconst_0
  istore_1
Loop:
  iload_0
  ifle Done
  iload_1
  iload_0
  iadd
  istore_1
  iinc 0 -1
  goto Loop
Done:
  jsr Sub
  iload_1
  ireturn
Sub:
  astore_2
  iinc 1 1
  ret 2
.end method
.method public static grid()[[Ljava/lang/Object;
  .limit stack 4
  .limit locals 1
  iconst_2
  anewarray [Ljava/lang/String;
  astore_0
  aload_0
  iconst_0
  iconst_3
  anewarray java/lang/String
  aastore
  aload_0
  iconst_0
  aaload
  iconst_0
  ldc "x"
  aastore
  aload_0
  areturn
.end method
.method public static ints()I
  .limit stack 2
  .limit locals 0
  iconst_2
  iconst_3
  multianewarray [[I 2
  iconst_1
  aaload
  arraylength
  ireturn
.end method
.method public static guarded()I
  .limit stack 2
  .limit locals 1
Start:
  iconst_1
  iconst_0
  idiv
  ireturn
End:
Handler:
  astore_0
  iconst_m1
  ireturn
.catch java/lang/ArithmeticException from Start to End using Handler
.end method
.method public static longArray()[J
  .limit stack 5
  .limit locals 0
  iconst_2
  newarray long
  dup
  iconst_1
  ldc2_w 7
  lastore
  areturn
.end method
