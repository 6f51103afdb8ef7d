.class public abstract t/AbstractFinal
.super java/lang/Object
.method public abstract final foo()V
.end method
