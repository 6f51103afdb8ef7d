; The test moves the goto's offset one byte forward, into the sipush's operand.
.class public v/MidInstruction
.super java/lang/Object
.method public static m()I
  .limit stack 1
  .limit locals 0
  goto Load
Load:
  sipush 4660
  ireturn
.end method
