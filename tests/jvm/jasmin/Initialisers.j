.class public t/Initialisers
.super java/lang/Object
.field public static a J
.field public static final b I = 7
.field public static final c D = 1.5
.field public d I
.method public static final <clinit>()V
  .limit stack 2
  .limit locals 0
  lconst_1
  putstatic t/Initialisers/a J
  return
.end method
.method public static <clinit>(I)V
  .limit locals 1
  return
.end method
.method public <init>()V
  .limit stack 1
  .limit locals 1
  aload_0
  invokespecial java/lang/Object/<init>()V
  return
.end method
