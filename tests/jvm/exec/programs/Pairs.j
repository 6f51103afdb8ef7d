; Instructions the interpreter may carry out together with the next one: a double operation and
; the dstore after it, a daload and the dmul or dadd after it, an iinc and the load of its
; local, a bipush and the if_icmplt or if_icmpge after it. Each pair is also reached by a jump
; to its second instruction with other values on the stack, and the second instruction names
; other locals or forms than the pairing takes.
.class public Pairs
.super java/lang/Object

.method static show(Ljava/lang/String;D)V
    .limit stack 4
    .limit locals 3
    getstatic java/lang/System/out Ljava/io/PrintStream;
    new java/lang/StringBuffer
    dup
    invokespecial java/lang/StringBuffer/<init>()V
    aload_0
    invokevirtual java/lang/StringBuffer/append(Ljava/lang/String;)Ljava/lang/StringBuffer;
    ldc " "
    invokevirtual java/lang/StringBuffer/append(Ljava/lang/String;)Ljava/lang/StringBuffer;
    dload_1
    invokestatic java/lang/Double/doubleToRawLongBits(D)J
    invokestatic java/lang/Long/toHexString(J)Ljava/lang/String;
    invokevirtual java/lang/StringBuffer/append(Ljava/lang/String;)Ljava/lang/StringBuffer;
    invokevirtual java/lang/StringBuffer/toString()Ljava/lang/String;
    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
    return
.end method

.method static showInt(Ljava/lang/String;I)V
    .limit stack 4
    .limit locals 2
    getstatic java/lang/System/out Ljava/io/PrintStream;
    new java/lang/StringBuffer
    dup
    invokespecial java/lang/StringBuffer/<init>()V
    aload_0
    invokevirtual java/lang/StringBuffer/append(Ljava/lang/String;)Ljava/lang/StringBuffer;
    ldc " "
    invokevirtual java/lang/StringBuffer/append(Ljava/lang/String;)Ljava/lang/StringBuffer;
    iload_1
    invokevirtual java/lang/StringBuffer/append(I)Ljava/lang/StringBuffer;
    invokevirtual java/lang/StringBuffer/toString()Ljava/lang/String;
    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
    return
.end method

; The four operations stored to dstore n and to dstore_0..3; the results read back as bits.
; Local 9 first holds a value that the pairing must replace.
.method static stores(DD)V
    .limit stack 6
    .limit locals 11
    ldc2_w 7.0
    dstore 9
    dload_0
    dload_2
    dadd
    dstore 9
    ldc "dadd to 9"
    dload 9
    invokestatic Pairs/show(Ljava/lang/String;D)V
    dload_0
    dload_2
    dsub
    dstore 4
    ldc "dsub to 4"
    dload 4
    invokestatic Pairs/show(Ljava/lang/String;D)V
    dload_0
    dload_2
    dmul
    dstore 6
    ldc "dmul to 6"
    dload 6
    invokestatic Pairs/show(Ljava/lang/String;D)V
    dload_0
    dload_2
    ddiv
    dstore 6
    ldc "ddiv to 6"
    dload 6
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ; the short forms: the operands are kept in 6 and 8, the results go to 0..3
    dload_0
    dstore 6
    dload_2
    dstore 8
    dload 6
    dload 8
    dsub
    dstore_0
    ldc "dsub to 0"
    dload_0
    invokestatic Pairs/show(Ljava/lang/String;D)V
    dload 6
    dload 8
    ddiv
    dstore_1
    ldc "ddiv to 1"
    dload_1
    invokestatic Pairs/show(Ljava/lang/String;D)V
    dload 6
    dload 8
    dmul
    dstore_2
    ldc "dmul to 2"
    dload_2
    invokestatic Pairs/show(Ljava/lang/String;D)V
    dload 6
    dload 8
    dadd
    dstore_3
    ldc "dadd to 3"
    dload_3
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ; a result that the next instruction does not store stays on the stack
    dload 6
    dload 8
    dadd
    dneg
    dstore 4
    ldc "dadd then dneg"
    dload 4
    invokestatic Pairs/show(Ljava/lang/String;D)V
    return
.end method

; dadd followed by dstore 2, and a jump straight to that dstore with another value pushed.
.method static jumpToStore(ID)D
    .limit stack 4
    .limit locals 3
    iload_0
    ifeq Other
    dload_1
    ldc2_w 0.5
    dadd
Store:
    dstore_1
    dload_1
    dreturn
Other:
    ldc2_w -0.0
    goto Store
.end method

; sum of a[i] * b[i] + a[i], with daload paired with dmul and dadd.
.method static dot([D[D)D
    .limit stack 6
    .limit locals 5
    dconst_0
    dstore_2
    iconst_0
    istore 4
    goto Test
Loop:
    dload_2
    aload_0
    iload 4
    daload
    aload_1
    iload 4
    daload
    dmul
    aload_0
    iload 4
    daload
    dadd
    dadd
    dstore_2
    iinc 4 1
Test:
    iload 4
    aload_0
    arraylength
    if_icmplt Loop
    dload_2
    dreturn
.end method

; daload then dmul reached with a bad index or a null array: the exception of the daload.
.method static scaled([DI)D
    .limit stack 4
    .limit locals 2
    ldc2_w 3.0
    aload_0
    iload_1
    daload
    dmul
    dreturn
.end method

.method static tryScaled([DI)V
    .limit stack 4
    .limit locals 3
Start:
    ldc "scaled"
    aload_0
    iload_1
    invokestatic Pairs/scaled([DI)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    return
End:
Handler:
    astore_2
    getstatic java/lang/System/out Ljava/io/PrintStream;
    aload_2
    invokevirtual java/lang/Object/getClass()Ljava/lang/Class;
    invokevirtual java/lang/Class/getName()Ljava/lang/String;
    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
    return
.catch java/lang/RuntimeException from Start to End using Handler
.end method

; daload followed by dmul, with a jump straight to the dmul from elsewhere.
.method static jumpToMul([DI)D
    .limit stack 4
    .limit locals 2
    ldc2_w 2.0
    iload_1
    iflt Other
    aload_0
    iload_1
    daload
Mul:
    dmul
    dreturn
Other:
    ldc2_w 10.0
    goto Mul
.end method

; iinc then loads of the same local (iload n, iload_n), of another local, and of a long whose
; short form's opcode is iload_0's plus the incremented index.
.method static counters(J)V
    .limit stack 4
    .limit locals 8
    iconst_5
    istore_2
    bipush 100
    istore 4
    bipush 40
    istore 5
    iinc 2 3
    iload_2
    ldc "iinc 2 then iload_2"
    swap
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iinc 4 -7
    iload 4
    ldc "iinc 4 then iload 4"
    swap
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iinc 4 1
    iload 5
    ldc "iinc 4 then iload 5"
    swap
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iinc 4 1
    lload_0
    l2i
    ldc "iinc 4 then lload_0"
    swap
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "local 4 at the end"
    iload 4
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    return
.end method

; bipush then if_icmplt / if_icmpge, taken and not, with negative constants, and a jump to the
; branch with two other ints on the stack.
.method static bounds(I)I
    .limit stack 2
    .limit locals 2
    iconst_0
    istore_1
    iload_0
    bipush -3
    if_icmplt Below
    iinc 1 1
Below:
    iload_0
    bipush 100
    if_icmpge AtLeast
    iinc 1 10
AtLeast:
    iload_0
    bipush 50
    if_icmplt Less
    iinc 1 100
Less:
    iload_1
    ireturn
.end method

; A jump straight to an if_icmplt that follows a bipush.
.method static jumpToBranch(II)I
    .limit stack 2
    .limit locals 2
    iload_0
    ifeq Direct
    iload_1
    bipush 20
Branch:
    if_icmplt Yes
    iconst_0
    ireturn
Direct:
    iload_1
    bipush -20
    swap
    goto Branch
Yes:
    iconst_1
    ireturn
.end method

; The same shapes for ints (iadd and isub with wrap-around, stored to istore n and istore_0..3),
; which the interpreter runs one instruction at a time.
.method static intStores(II)I
    .limit stack 3
    .limit locals 6
    iload_0
    iload_1
    iadd
    istore 5
    ldc "iadd to 5"
    iload 5
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iload_0
    iload_1
    isub
    istore 4
    ldc "isub to 4"
    iload 4
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iload 4
    iload 5
    iadd
    istore_2
    iload 4
    iload 5
    isub
    istore_3
    iload 5
    iload 4
    isub
    istore_1
    iload 5
    iload 4
    iadd
    istore_0
    ldc "to 0"
    iload_0
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "to 1"
    iload_1
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "to 2"
    iload_2
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "to 3"
    iload_3
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iload_0
    iload_1
    iadd
    ineg
    istore 5
    ldc "iadd then ineg"
    iload 5
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    iload_0
    ifeq Other
    iload_0
    iload_1
    iadd
Store:
    istore 5
    iload 5
    ireturn
Other:
    bipush 77
    goto Store
.end method

.method public static main([Ljava/lang/String;)V
    .limit stack 8
    .limit locals 4
    ldc2_w 1.5
    ldc2_w -2.25
    invokestatic Pairs/stores(DD)V
    ldc2_w -0.0
    ldc2_w 0.0
    invokestatic Pairs/stores(DD)V
    ldc2_w 0.0
    ldc2_w -0.0
    invokestatic Pairs/stores(DD)V
    getstatic java/lang/Double/NaN D
    ldc2_w 1.0
    invokestatic Pairs/stores(DD)V
    getstatic java/lang/Double/POSITIVE_INFINITY D
    getstatic java/lang/Double/NEGATIVE_INFINITY D
    invokestatic Pairs/stores(DD)V
    ldc2_w 1.0e308
    ldc2_w 1.0e-308
    invokestatic Pairs/stores(DD)V
    ldc2_w 4.9e-324
    ldc2_w 0.5
    invokestatic Pairs/stores(DD)V
    ldc "jump to store, paired"
    iconst_1
    ldc2_w 1.25
    invokestatic Pairs/jumpToStore(ID)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ldc "jump to store, alone"
    iconst_0
    ldc2_w 1.25
    invokestatic Pairs/jumpToStore(ID)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ; a = {1.5, -0.0, NaN, 1e308, 3}, b = {2, 0.0, 1, 10, -0.0}
    iconst_5
    newarray double
    astore_1
    iconst_5
    newarray double
    astore_2
    aload_1
    iconst_0
    ldc2_w 1.5
    dastore
    aload_1
    iconst_1
    ldc2_w -0.0
    dastore
    aload_1
    iconst_3
    ldc2_w 1.0e308
    dastore
    aload_1
    iconst_4
    ldc2_w 3.0
    dastore
    aload_2
    iconst_0
    ldc2_w 2.0
    dastore
    aload_2
    iconst_1
    ldc2_w 0.0
    dastore
    aload_2
    iconst_2
    ldc2_w 1.0
    dastore
    aload_2
    iconst_3
    ldc2_w 10.0
    dastore
    aload_2
    iconst_4
    ldc2_w -0.0
    dastore
    ldc "dot without NaN"
    aload_2
    aload_2
    invokestatic Pairs/dot([D[D)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ldc "dot of -0.0 products"
    iconst_1
    newarray double
    dup
    iconst_0
    ldc2_w -0.0
    dastore
    iconst_1
    newarray double
    invokestatic Pairs/dot([D[D)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ldc "dot with overflow"
    aload_1
    iconst_3
    ldc2_w 1.0e308
    dastore
    aload_1
    iconst_2
    ldc2_w 0.0
    dastore
    aload_1
    aload_2
    invokestatic Pairs/dot([D[D)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    aload_1
    iconst_2
    getstatic java/lang/Double/NaN D
    dastore
    ldc "dot with NaN"
    aload_1
    aload_2
    invokestatic Pairs/dot([D[D)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    aload_1
    iconst_4
    invokestatic Pairs/tryScaled([DI)V
    aload_1
    iconst_5
    invokestatic Pairs/tryScaled([DI)V
    aload_1
    iconst_m1
    invokestatic Pairs/tryScaled([DI)V
    aconst_null
    iconst_0
    invokestatic Pairs/tryScaled([DI)V
    ldc "jump to mul, paired"
    aload_1
    iconst_0
    invokestatic Pairs/jumpToMul([DI)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ldc "jump to mul, alone"
    aload_1
    iconst_m1
    invokestatic Pairs/jumpToMul([DI)D
    invokestatic Pairs/show(Ljava/lang/String;D)V
    ldc "intStores"
    ldc 2147483647
    iconst_2
    invokestatic Pairs/intStores(II)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "intStores"
    iconst_0
    ldc -2147483648
    invokestatic Pairs/intStores(II)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc2_w 0x1234567800000009
    invokestatic Pairs/counters(J)V
    ldc "bounds -5"
    bipush -5
    invokestatic Pairs/bounds(I)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "bounds -3"
    bipush -3
    invokestatic Pairs/bounds(I)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "bounds 0"
    iconst_0
    invokestatic Pairs/bounds(I)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "bounds 50"
    bipush 50
    invokestatic Pairs/bounds(I)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "bounds 100"
    bipush 100
    invokestatic Pairs/bounds(I)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "bounds 127"
    bipush 127
    invokestatic Pairs/bounds(I)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "branch paired 19"
    iconst_1
    bipush 19
    invokestatic Pairs/jumpToBranch(II)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "branch paired 20"
    iconst_1
    bipush 20
    invokestatic Pairs/jumpToBranch(II)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "branch alone -21"
    iconst_0
    bipush -21
    invokestatic Pairs/jumpToBranch(II)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    ldc "branch alone -19"
    iconst_0
    bipush -19
    invokestatic Pairs/jumpToBranch(II)I
    invokestatic Pairs/showInt(Ljava/lang/String;I)V
    return
.end method
