.class public k/Shared
.super java/lang/Object
