.class public t/RepeatedField
.super java/lang/Object
.field public x I
.field private x I
