.interface public abstract t/InterfaceField
.super java/lang/Object
.field public static x I
