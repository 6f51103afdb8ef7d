; try/finally as older compilers made it: the finally block is a subroutine reached by jsr and
; left by ret, also through wide ret and jsr_w.
.class public JsrRet
.super java/lang/Object

.method public static twice(I)I
    .limit stack 2
    .limit locals 3
    iload_0
    istore_1
    jsr Double
    jsr Double
    iload_1
    ireturn
Double:
    astore_2
    iload_1
    iconst_2
    imul
    istore_1
    ret 2
.end method

.method public static guarded(I)I
    .limit stack 2
    .limit locals 300
Start:
    iload_0
    ifne Throw
    jsr_w Finally
    iconst_1
    ireturn
Throw:
    new java/lang/RuntimeException
    dup
    invokespecial java/lang/RuntimeException/<init>()V
    athrow
End:
Handler:
    astore_1
    jsr_w Finally
    aload_1
    athrow
Finally:
    astore 299
    getstatic java/lang/System/out Ljava/io/PrintStream;
    ldc "finally ran"
    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
    ret 299
.catch all from Start to End using Handler
.end method

.method public static main([Ljava/lang/String;)V
    .limit stack 3
    .limit locals 1
    getstatic java/lang/System/out Ljava/io/PrintStream;
    bipush 5
    invokestatic JsrRet/twice(I)I
    invokevirtual java/io/PrintStream/println(I)V
    getstatic java/lang/System/out Ljava/io/PrintStream;
    iconst_0
    invokestatic JsrRet/guarded(I)I
    invokevirtual java/io/PrintStream/println(I)V
.catch java/lang/RuntimeException from Try to TryEnd using Caught
Try:
    iconst_1
    invokestatic JsrRet/guarded(I)I
    pop
TryEnd:
    return
Caught:
    pop
    getstatic java/lang/System/out Ljava/io/PrintStream;
    ldc "caught"
    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
    return
.end method
