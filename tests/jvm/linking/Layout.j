.class public k/Layout
.super k/LayoutBase
.field public a I
.field public static s J
.field public b J
.field public c Ljava/lang/Object;
.method protected finalize()V
  .limit locals 1
  return
.end method
