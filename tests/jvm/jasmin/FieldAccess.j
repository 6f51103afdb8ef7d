.class public t/FieldAccess
.super java/lang/Object
.field public private x I
