; The object of one new still on the stack when the loop comes back to it.
.class public v/NewInLoop
.super java/lang/Object
.method public static m()V
  .limit stack 4
  .limit locals 0
Again:
  new java/lang/Object
  goto Again
.end method
