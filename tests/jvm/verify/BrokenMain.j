; A program whose static initialiser and main print, with one method that breaks a rule: the
; class must be refused before any of its code runs.
.class public v/BrokenMain
.super java/lang/Object
.method static <clinit>()V
  .limit stack 2
  .limit locals 0
  getstatic java/lang/System/out Ljava/io/PrintStream;
  ldc "initialised"
  invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
  return
.end method
.method public static main([Ljava/lang/String;)V
  .limit stack 2
  .limit locals 1
  getstatic java/lang/System/out Ljava/io/PrintStream;
  ldc "main ran"
  invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
  return
.end method
.method public static broken()I
  .limit stack 2
  .limit locals 0
  iconst_1
  iconst_2
  iadd
.end method
