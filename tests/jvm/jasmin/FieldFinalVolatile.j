.class public t/FieldFinalVolatile
.super java/lang/Object
.field final volatile y I
