.class public q/ClassPeeker
.super java/lang/Object
.method public static make()V
  .limit stack 1
  new k/Secret
  return
.end method
