.class public k/LayoutBase
.super java/lang/Object
.field public x I
.field public y Ljava/lang/String;
